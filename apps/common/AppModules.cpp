/*
 * The compressor is started before the converter and finished after it, and is also finished when
 * the converter fails to construct.
 */
#include "apps/common/AppModules.h"

#include "engine/wolf/PixelPacking.h"
#include "platform/ProgramDir.h"

TAppModules::TAppModules()
{
    ProgramDir();
    InitCompressor();
    try {
        convertor_.emplace();
    } catch (...) {
        DoneCompressor();
        throw;
    }
}

TAppModules::~TAppModules()
{
    convertor_.reset();
    DoneCompressor();
}

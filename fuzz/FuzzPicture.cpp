// Bytes as a picture (PNG or JPEG, whichever decoder QUILL_FUZZ_DECODE names):
// decoded, then fitted and reduced as a book picture is.

#include "FuzzSupport.h"

#include "engine/pictures/PreparePicture.h"
#include "platform/PictureDecoders.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    FuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TBitmap picture;
    try {
        picture = QUILL_FUZZ_DECODE(FuzzBytes(data, size));
    } catch (const EPictureError&) {
        return 0;
    }
    // The colour mode follows the input, so both reductions get exercised.
    PreparePicture(picture, 48, 64, true, 1 + int(size & 1));
    return 0;
}

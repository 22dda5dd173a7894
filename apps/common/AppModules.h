#pragma once
// The program's own modules, started in their fixed order before any window exists
// and finished in the reverse order after the last window is gone: the program
// directory, the compressor's buffers, the converter object. (The Windows-1251
// codec, the book model's texts and the hyphenation letter sets are constant
// tables here and need no start; the themed controls need nothing on Linux: Qt
// styles its own widgets.)

#include "engine/facade/QuillConvertor.h"

#include <optional>

class TAppModules {
public:
    TAppModules();
    ~TAppModules();
    TAppModules(const TAppModules&) = delete;
    TAppModules& operator=(const TAppModules&) = delete;

private:
    std::optional<TQuillConvertorHolder> convertor_;
};

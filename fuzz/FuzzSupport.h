#pragma once
// What every fuzz target shares: a QGuiApplication made once, a private scratch
// folder, and a way to hand the input over as a file.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string>

// Makes the application object (fonts and painting need one) and the scratch
// folder; call from LLVMFuzzerInitialize.
void FuzzInit(int* argc, char*** argv);

// The scratch folder, with a trailing '/'. It lives until the process ends.
const QString& FuzzDir();

// The input as bytes (a deep copy: the fuzzer's buffer is not ours to keep).
QByteArray FuzzBytes(const uint8_t* data, size_t size);

// Writes the input to FuzzDir() + name and answers the full path.
QString FuzzFile(const QString& name, const uint8_t* data, size_t size);

// Reports a broken promise and aborts, so the fuzzer keeps the input.
[[noreturn]] void FuzzFail(const std::string& what);

// Reads a saved Wolf file back as a device would (every section, every page image
// decompressed) and aborts, so the fuzzer keeps the input, when the file is
// malformed or holds another number of pages or other page sizes than were made.
void CheckWolfFile(const QString& path, int pageCount, int pageWidth, int pageHeight);

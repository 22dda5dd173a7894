#pragma once
// The version text of a program, read from the version record that the build
// places into each executable (see Version.cpp).

#include <QString>

#include <cstdint>
#include <optional>

// The fixed part of the version record.
struct TFileVersionInfo {
    uint32_t FileVersionMS = 0;    // major << 16 | minor
    uint32_t FileVersionLS = 0;    // release << 16 | build
    uint32_t ProductVersionMS = 0;
    uint32_t ProductVersionLS = 0;
    uint32_t FileFlagsMask = 0;
    uint32_t FileFlags = 0;        // bit 1: pre-release
};

inline constexpr uint32_t VS_FF_PRERELEASE = 2;

// Reads the version record of an executable; nothing when the file cannot be read
// or holds no record.
std::optional<TFileVersionInfo> ReadFileVersionInfo(const QString& fileName);

// Short text "major.minor", with " (beta)" when FileFlags and betaMask share a bit;
// long text "major.minor.release", the release with at least two digits.
void FormatFileVersion(const TFileVersionInfo& info, uint32_t betaMask, QString& shortText,
                       QString& longText);

// True with both texts filled when the file has a version record; false with both
// texts empty otherwise. Raises nothing for a missing or unreadable file.
bool GetFileVersion(const QString& fileName, QString& shortText, QString& longText,
                    uint32_t betaMask);

// The long version text of the running program, "?" without a record.
QString ProgramVersionText(const QString& executable);

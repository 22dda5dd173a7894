#pragma once
// Internal: a table of (INI key, field) pairs, so that reading and writing an INI
// section walk one list and cannot drift apart.

#include "platform/IniFile.h"
#include "platform/Win1251.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

template <class T>
struct TIniField {
    const char* key;
    // QString fields are text stored as Windows-1251; QByteArray fields are raw 8-bit text.
    std::variant<int T::*, uint8_t T::*, bool T::*, QByteArray T::*, QString T::*> field;
};

// Reads every field of the table; a missing key gives the field's value in defaults.
template <class T>
void ReadIniFields(const TIniFile& ini, const char* section, std::span<const TIniField<T>> fields,
                   const T& defaults, T& target)
{
    for (const TIniField<T>& f : fields) {
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(target.*member)>;
                const Value& def = defaults.*member;
                if constexpr (std::is_same_v<Value, bool>)
                    target.*member = ini.ReadBool(section, f.key, def);
                else if constexpr (std::is_same_v<Value, uint8_t>)
                    target.*member = static_cast<uint8_t>(ini.ReadInteger(section, f.key, def)); // low 8 bits
                else if constexpr (std::is_same_v<Value, int>)
                    target.*member = ini.ReadInteger(section, f.key, def);
                else if constexpr (std::is_same_v<Value, QByteArray>)
                    target.*member = ini.ReadString(section, f.key, def);
                else
                    target.*member = Win1251ToUni(ini.ReadString(section, f.key, UniToWin1251(def)));
            },
            f.field);
    }
}

// Writes every field of the table in table order. Texts are converted first, so a text
// without a Windows-1251 form fails before the file is touched.
template <class T>
void WriteIniFields(TIniFile& ini, const char* section, std::span<const TIniField<T>> fields, const T& source)
{
    std::vector<QByteArray> texts;
    for (const TIniField<T>& f : fields) {
        if (const auto* text = std::get_if<QString T::*>(&f.field))
            texts.push_back(UniToWin1251(source.**text));
    }
    auto text = texts.cbegin();
    for (const TIniField<T>& f : fields) {
        std::visit(
            [&](auto member) {
                using Value = std::remove_cvref_t<decltype(source.*member)>;
                const Value& value = source.*member;
                if constexpr (std::is_same_v<Value, bool>)
                    ini.WriteBool(section, f.key, value);
                else if constexpr (std::is_same_v<Value, uint8_t> || std::is_same_v<Value, int>)
                    ini.WriteInteger(section, f.key, int(value));
                else if constexpr (std::is_same_v<Value, QByteArray>)
                    ini.WriteString(section, f.key, value);
                else
                    ini.WriteString(section, f.key, *text++);
            },
            f.field);
    }
}

#pragma once
// Localisable texts, looked up by name at each use. Only the built-in English
// texts exist: no language file is ever loaded.

#include <QString>

// The text of the named constant (e.g. "SMsgLoading"). An unknown name is a
// programming error and gives the name itself, so it shows up in the UI.
QString NamedText(const char* name);

// value_script_file.cpp - a script read from its file; the parsing itself reads no file.
#include "file_reading.h"
#include "value_script.h"

ValueScript ValueScript::Load(const std::string& path) { return Parse(ReadWholeFile(path), path); }

# Writes INPUT as a C++ raw byte array named vantrel::kEmbeddedScript into OUTPUT.
file(READ ${INPUT} HEX HEX)
string(LENGTH "${HEX}" HEXLEN)
math(EXPR SIZE "${HEXLEN} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," BYTES "${HEX}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" BYTES "${BYTES}")
file(WRITE ${OUTPUT} "// Generated from the export script; do not edit.\n#include <cstddef>\n#include <string_view>\nnamespace vantrel {\nstatic const unsigned char kBytes[] = {\n${BYTES}0x00};\nextern const std::string_view kEmbeddedScript(reinterpret_cast<const char*>(kBytes), ${SIZE});\n}\n")

#pragma once
// Text as a JSON string literal: UTF-8, quoted, with the characters JSON forbids escaped.
#include <string>
#include <string_view>

std::string JsonString(const std::wstring& text);
// The same for text in the ANSI code page (record text), appended to `out`.
void AppendJsonAnsi(std::string& out, std::string_view ansi);

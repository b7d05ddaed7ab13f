#pragma once
// Text as a JSON string literal: UTF-8, quoted, with the characters JSON forbids escaped.
#include <string>

std::string JsonString(const std::wstring& text);

#pragma once
// The Authenticode signature of Windows patch files (.msu, .cab, .exe), checked with the
// osslsigncode program against the code-signing roots an administrator trusts (setting.ini
// [Net] "VerifySignature": a PEM file of root certificates; empty: no check). A file that
// fails is never kept.
#include <string>

#include "platform/folder.h"

// The roots file of the process; empty turns the check off (the default).
void SetSignatureRoots(const std::string& pemPath);
std::string SignatureRoots();

// Whether a file of this name carries an Authenticode signature to check.
bool IsSignedKind(const std::wstring& name);

enum class SignatureCheck { Valid, Invalid, NotRun };
// Checks the regular file `name` of `folder` against the roots. `detail` gets the
// program's last line of output, or why it could not run (NotRun: then the file cannot
// be trusted either).
SignatureCheck CheckSignature(const platform::Folder& folder, const std::wstring& name, const std::string& roots,
                              std::string& detail);

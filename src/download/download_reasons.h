#pragma once
// Why a file failed to download, in the words both the download command's closing line and
// the window's row tooltips use.
#include <string>

// The reason an event of the downloader or the download logic gives; empty for an event
// that gives none (progress, start, end).
std::wstring DownloadFailureReason(int event, int lparam);

// The reasons of the addresses tried for one file, joined: the catalogue's address first,
// then the mirror's, each named when both were tried.
std::wstring JoinAddressReasons(const std::wstring& catalogue, const std::wstring& mirror);

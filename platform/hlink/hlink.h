// Opening a web address in the user's browser.
#pragma once

#include <cstdint>
#include <functional>

class QUrl;

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);

/// Asks the desktop to open `target`, an absolute web address, in the
/// browser. `initiator` is not used. Nothing is run through a shell: the
/// address goes to the desktop's URL opener as one argument.
HRESULT HlinkNavigateString(void* initiator, const wchar_t* target);

/// Tests put their own opener in place of the desktop's; an empty function
/// brings it back.
void setUrlOpener(std::function<bool(const QUrl&)> opener);

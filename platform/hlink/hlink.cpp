#include "hlink.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace {
std::function<bool(const QUrl&)> g_opener;
}

void setUrlOpener(std::function<bool(const QUrl&)> opener)
{
    g_opener = std::move(opener);
}

HRESULT HlinkNavigateString(void*, const wchar_t* target)
{
    if (!target)
        return E_INVALIDARG;
    const QUrl url(QString::fromWCharArray(target), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web pages: a file or another scheme could make the opener run
    // something instead of showing a page.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty())
        return E_INVALIDARG;
    const bool opened = g_opener ? g_opener(url) : QDesktopServices::openUrl(url);
    return opened ? S_OK : E_FAIL;
}

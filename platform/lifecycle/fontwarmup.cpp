/*
 * Queries the font families on a returned thread; destroying it unjoined calls std::terminate.
 */
#include "fontwarmup.h"

#include <QFontDatabase>
#include <QStringList>

std::thread warmUpFonts()
{
    return std::thread([] { QFontDatabase::families(); });
}

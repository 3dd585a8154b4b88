#pragma once
// The project's own addresses: the about box, help and setup show and open
// these. example.org is reserved, so the addresses reach no one by mistake.

#include <QString>

namespace corvina {

inline constexpr char ProjectWebSite[] = "https://corvina.example.org/";
inline constexpr char ProjectMailAddress[] = "corvina@example.org";

inline QString projectWebSite()
{
    return QLatin1String(ProjectWebSite);
}
inline QString projectMailAddress()
{
    return QLatin1String(ProjectMailAddress);
}
// "mailto:" and the address, as the desktop opens it.
inline QString projectMailUrl()
{
    return QStringLiteral("mailto:") + projectMailAddress();
}

} // namespace corvina

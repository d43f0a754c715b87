#pragma once
// The program's version and the project's web address.
//
// The web address is the build setting LEXMORA_WEB_ADDRESS, an https address
// ending in "/": the Help menu's home page, followed by "forum/" its forum,
// and the base of the release endpoint "latest_release.php", which the main
// window asks with the program's version and the platform "x11".
//
// GUI thread only.

#include <QString>
#include <QUrl>

namespace Project {

inline constexpr char version[] = "0.9.0";

QUrl webAddress();
QUrl homepage();
QUrl forum();
// latest_release.php?current=<version>&platform=x11 on the web address.
QUrl releaseEndpoint();

// Makes `address` the web address of this process. Only tests call it, to
// answer the release check from a server of their own.
void replaceWebAddress(QUrl const& address);

} // namespace Project

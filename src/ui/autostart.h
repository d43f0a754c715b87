#pragma once
// The autostart link: a symbolic link to the program's executable in the
// desktop's autostart folder, ~/.kde/Autostart/, named by the executable's
// file name up to its first ".".
//
// Nothing is reported: a missing folder, a file already at the link path or
// a failing file system leave things as they are.

#include <QString>

namespace Autostart {

QString linkPath();

// On: links the executable at the link path unless something is there.
// Off: removes the link path when it is a symbolic link to this program's
// executable; a file of the user's own, or a link elsewhere, stays.
void set(bool on);

} // namespace Autostart

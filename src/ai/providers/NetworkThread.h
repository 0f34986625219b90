// The thread on which chat requests are sent and their replies read and decoded, away from the window's:
// a reply of megabytes arriving at once, or stopped at the size limit, never holds the window.
#pragma once

#include <QObject>

namespace zepla::ai {

// The network thread's context object, the thread started on first use; called from the main thread. Work
// runs there through QMetaObject::invokeMethod on it, and what it makes there is parented to it, so that it
// goes, on that thread, when the application ends. The thread ends before the application's objects made
// after this first call.
QObject* networkThreadContext();

} // namespace zepla::ai

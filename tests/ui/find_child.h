// Helpers of the window tests: a window's controls by the object names the
// form (or the window) gives them, and waiting for a window's signals.
#pragma once

#include <QObject>
#include <QSignalSpy>
#include <QString>
#include <QtGlobal>

namespace cw::testing {

// The child of `parent` named `name` that is a T. A missing child stops the
// test run at once with a message naming it (QtTest reports the test
// function it happened in as failed), rather than crashing on a null pointer
// later.
template <class T>
T* child(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s named \"%s\" in %s \"%s\"", T::staticMetaObject.className(), name,
               parent.metaObject()->className(), qPrintable(parent.objectName()));
    return found;
}

}  // namespace cw::testing

namespace cw::testing {

// Whether `spy` has recorded a signal: one already recorded counts, or the
// next one within `timeoutMs`.
inline bool waitFor(QSignalSpy& spy, int timeoutMs = 15000) { return !spy.isEmpty() || spy.wait(timeoutMs); }

// The first argument of the oldest signal `spy` recorded, as text, taken
// off the spy once it has come (a null string when none comes in time).
inline QString nextText(QSignalSpy& spy, int timeoutMs = 15000) {
    if (!waitFor(spy, timeoutMs)) return {};
    return spy.takeFirst().value(0).toString();
}

}  // namespace cw::testing

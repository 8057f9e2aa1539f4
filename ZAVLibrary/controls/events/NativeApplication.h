#pragma once

#include <QApplication>

namespace zav {

// The process's application object: Qt's, and where a main-thread turn watch exists, every event the
// main thread delivers is timed by it.
class NativeApplication final : public QApplication {
public:
    NativeApplication(int& argc, char** argv);
    ~NativeApplication() override;
    NativeApplication(const NativeApplication&) = delete;
    NativeApplication& operator=(const NativeApplication&) = delete;

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace zav

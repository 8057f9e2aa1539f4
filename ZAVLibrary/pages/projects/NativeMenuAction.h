#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;

// Menu items that run a closure. Every item made by `addMenuAction` carries its handler as a child and
// triggers through the one shared target, which runs the handler of the item it is given. Closures that
// reach a page hold it weakly (`QPointer`). Main thread only.
namespace zav {

class NativeMenuAction final {
public:
    // The closure of one item; made only with its closure.
    class Handler final : public QObject {
    public:
        Handler(std::function<void()> run, QObject* parent)
            : QObject(parent)
            , run(std::move(run)) {}
        const std::function<void()> run;
    };

    static NativeMenuAction& shared();

    // Runs the item's handler; an item without one does nothing.
    void run(const QAction* item) const;

private:
    NativeMenuAction() = default;
};

// Appends an enabled item titled `title` with the 16 × 16 symbol `symbolName` that runs `closure`.
QAction* addMenuAction(const QString& title, const QString& symbolName, std::function<void()> closure, QMenu& menu);

} // namespace zav

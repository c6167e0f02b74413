#pragma once
// A window's keyboard shortcuts: which button or action each belongs to, moved onto actions
// of the window so that they work wherever the focus is in it, and shown in the buttons' tool
// tips. Every window owns its registry: entries point only at its own buttons and actions,
// and a pointer whose object is gone reads as null. GUI thread only.

#include <QKeySequence>
#include <QList>
#include <QPointer>

#include <vector>

class QAction;
class QObject;
class QWidget;

class ShortcutRegistry {
public:
    struct Entry {
        QPointer<QObject> target;  // the button or action; may be null
        QPointer<QAction> action;  // carries the shortcuts; made by apply() when missing
        QList<QKeySequence> shortcuts;
        QPointer<QObject> receiver; // called when apply() makes the action
        const char* slot = nullptr; // SLOT() text for the receiver
    };

    // The button's action with the action's current shortcuts.
    static Entry fromAction(QObject* target, QAction* action);
    // One key for a button, which the key clicks.
    static Entry fromKey(QObject* target, const QKeySequence& key);

    void add(Entry entry) { entries.push_back(std::move(entry)); }

    // Puts each entry's shortcuts on an action of the window: the entry's own, an action
    // target, or a new action calling the receiver's slot (a button target clicks itself).
    // The buttons' own shortcuts are cleared so that no key is taken twice.
    void apply(QWidget* window);
    // Each button's tool tip ends with its first shortcut in parentheses, once, however often
    // this runs; its action takes the same tool tip and the button's status tip.
    void updateToolTips();

    const std::vector<Entry>& list() const { return entries; }

private:
    std::vector<Entry> entries;
};

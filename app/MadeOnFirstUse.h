// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <functional>
#include <utility>

namespace lectavo {

// A child object of the window that is made the first time it is used, not when the window is
// built. Used for the file dialogs (Qt's own file dialog reads the folder, its file types and
// icons when it is made) and the printer (which asks the print system for its printers): costs
// that would otherwise be paid on every start by users who never open a file or print. Reads like a
// plain pointer (`dialog->Execute()`, comparisons); the maker given once at set-up makes and
// configures the object with its parent.
template <class T> class TMadeOnFirstUse {
public:
    void SetMaker(std::function<T *()> maker) { m_maker = std::move(maker); }

    // The object, made now if it was not yet; nullptr only before SetMaker().
    T *get() {
        if (!m_object && m_maker)
            m_object = m_maker();
        return m_object.data();
    }
    T *operator->() { return get(); }
    T &operator*() { return *get(); }
    operator T *() { return get(); }

    // Whether the object exists already, without making it.
    bool IsMade() const { return !m_object.isNull(); }

private:
    std::function<T *()> m_maker;
    QPointer<T> m_object;
};

} // namespace lectavo

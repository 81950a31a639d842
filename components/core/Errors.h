// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <stdexcept>

namespace lectavo {

// The error the program raises for conditions the user should be told about. The application's
// last-chance handler shows message() in a message box and the program carries on.
class EError : public std::runtime_error {
public:
    explicit EError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace lectavo

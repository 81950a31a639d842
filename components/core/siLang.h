// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lectavo {

// The localisation dispatcher. The program carries one interface language (number 1, the
// texts it is built with). Choosing another language number is remembered but leaves every
// text as it is, so a stored language index never stops the start-up.
class TsiLangDispatcher {
public:
    static constexpr int kLanguageCount = 1;

    int ActiveLanguage() const { return m_active; }
    void SetActiveLanguage(int language) { m_active = language; }
    // The language whose texts are shown: the active one when the program has it, else 1.
    int ShownLanguage() const { return m_active >= 1 && m_active <= kLanguageCount ? m_active : 1; }

private:
    int m_active = 1;
};

} // namespace lectavo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "components/core/Logging.h"

// Each category shows warnings and above by default; debug and info messages stay silent until
// logging rules turn them on.
Q_LOGGING_CATEGORY(lcApp, "lectavo.app", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "lectavo.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEditor, "lectavo.editor", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSpeech, "lectavo.speech", QtWarningMsg)
Q_LOGGING_CATEGORY(lcReading, "lectavo.reading", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCatalogue, "lectavo.catalogue", QtWarningMsg)

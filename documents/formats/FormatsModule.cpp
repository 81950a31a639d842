// SPDX-License-Identifier: GPL-3.0-or-later
// The module lectavo-formats: the document readers behind one C function.
#include "documents/formats/FormatsModule.h"

extern "C" Q_DECL_EXPORT void LectavoReadDocument(const QString &path,
                                                  const lectavo::TReadDocumentOptions &options,
                                                  lectavo::TReadDocumentResult *result) {
    *result = lectavo::ReadDocument(path, options);
}

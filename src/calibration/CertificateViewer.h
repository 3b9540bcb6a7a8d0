// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Outcome.h"

#include <QString>
#include <optional>

namespace corvane {

class RegisterConnection;

// Where a stored certificate is shown: the desktop's own viewer for the file's kind. Tests hand in one that only
// notes the file.
class CertificateViewer {
public:
    virtual ~CertificateViewer() = default;
    // False when no viewer took the file.
    virtual bool show(const QString& path) = 0;
};

class DesktopCertificateViewer final : public CertificateViewer {
public:
    bool show(const QString& path) override;
};

// The name the program gives a stored certificate's copy: made from the record's key and the stored kind
// ("certificate-123.pdf"), never from a name that came with the file, and only with the extension of a kind the
// program takes, so that nothing a desktop would run is ever made. Nothing for any other kind.
std::optional<QString> certificateFileName(qint64 record, const QString& kind);

// Writes the record's stored certificate into folder under certificateFileName(), readable only, in place of an
// earlier copy there; the path written. A certificate whose bytes are not what was stored is not left behind.
Result<QString> writeCertificateCopy(const RegisterConnection& connection, qint64 record, const QString& kind,
                                     const QString& folder);

} // namespace corvane

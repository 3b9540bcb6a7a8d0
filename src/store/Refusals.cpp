// SPDX-License-Identifier: MIT
#include "store/Refusals.h"

#include <QCoreApplication>

namespace corvane {

// heldByOther builds its message from this same text, so a lock refusal and any caller that shows
// the text alone read alike; the reference names whoever holds the row, and whatever it is, it is
// inserted as it stands.
QString recordInUseText(const QString& reference) {
    return QCoreApplication::translate("corvane::RecordLocks", "Record In Use by %1 Please try Later ").arg(reference);
}

// The Problem is given as kind, message and title, with the title taken from the same translation
// context as the text.
Problem heldByOther(const QString& reference) {
    return {Problem::Kind::HeldByOther, recordInUseText(reference),
            QCoreApplication::translate("corvane::RecordLocks", "Record Lock")};
}

Problem rowGone(const QString& identity) {
    return {Problem::Kind::RowGone,
            QCoreApplication::translate("corvane::RecordView",
                                        "The record %1 no longer exists: another workstation has deleted it. "
                                        "Your changes to it were not stored.")
                .arg(identity),
            QCoreApplication::translate("corvane::RecordView", "Record Deleted")};
}

// This and changedBeforeDelete share Kind::Changed and the title "Record Changed", so a caller can
// tell an edit refused from a delete refused only by which function it called.
Problem changedElsewhere(const QString& identity) {
    return {Problem::Kind::Changed,
            QCoreApplication::translate("corvane::RecordView",
                                        "The record %1 was changed at another workstation since it was shown here. "
                                        "Your changes to it were not stored; it now shows what is stored.")
                .arg(identity),
            QCoreApplication::translate("corvane::RecordView", "Record Changed")};
}

Problem changedBeforeDelete(const QString& identity) {
    return {Problem::Kind::Changed,
            QCoreApplication::translate("corvane::RecordView",
                                        "The record %1 was changed at another workstation since it was shown here, "
                                        "so it was not deleted; it now shows what is stored.")
                .arg(identity),
            QCoreApplication::translate("corvane::RecordView", "Record Changed")};
}

// kept is the identity the record still has after the empty one was turned away.
Problem emptyIdentity(const QString& kept) {
    return {Problem::Kind::NoIdentity,
            QCoreApplication::translate("corvane::RecordView",
                                        "A record needs an identity: the empty identity was not stored, and the "
                                        "record keeps its identity %1.")
                .arg(kept),
            QCoreApplication::translate("corvane::RecordView", "Record Identity")};
}

} // namespace corvane

/*
 * Turns an exact-search reason into one sentence for the user. exactReasonFormat picks an English
 * format with "%s" placeholders by reason kind, and for two kinds by whether weights count.
 * exactReasonText translates that format first, then fills its placeholders in the order the
 * format names them, from the load name and the reason's numbers.
 */
#include "core/engine/exactreasons.h"

// weighed changes only the TooManyLoads text and the shared closing sentence; the other kinds
// ignore it.
QString exactReasonFormat(ExactReasonKind kind, bool weighed) {
    switch (kind) {
        case ExactReasonKind::LoadTooLarge:
            return QStringLiteral(
                "The load %s (volume %s) is larger than the volume limit of every container "
                "that can still take a load.");
        case ExactReasonKind::TooManyLoads:
            if (weighed)
                return QStringLiteral(
                    "Within their volume and weight limits the containers can take only %s of the %s loads.");
            return QStringLiteral(
                "Within their volume limits the containers can take only %s of the %s loads.");
        case ExactReasonKind::TooMuchVolume:
            return QStringLiteral(
                "The total volume of the loads (%s) is larger than the total volume limit "
                "of the containers that can take a load (%s).");
        case ExactReasonKind::TooLittleRoom:
            return QStringLiteral(
                "The total volume of the loads (%s) is larger than the most the containers can hold "
                "together (%s): no set of loads within a container's load limit comes closer to its "
                "volume limit.");
        case ExactReasonKind::LoadTooHeavy:
            return QStringLiteral(
                "The load %s (weight %s) is heavier than the weight limit of every container "
                "that can still take a load.");
        case ExactReasonKind::TooMuchWeight:
            return QStringLiteral(
                "The total weight of the loads (%s) is larger than the total weight limit "
                "of the containers that can take a load (%s).");
        // These two kinds leave the switch and get the shared sentence below, so an unset reason
        // still yields a general text.
        case ExactReasonKind::NoAssignment:
        case ExactReasonKind::None:
            break;
    }
    // The weighed sentence names volume, load and weight limits, so "both limits" in the other one
    // means volume and load limits.
    if (weighed)
        return QStringLiteral(
            "No assignment of all loads to the containers exists within their volume, load and weight "
            "limits.");
    return QStringLiteral("No assignment of all loads to the containers exists within both limits.");
}

QString exactReasonText(const ExactReason& reason, const QString& loadName, const plat::FormatSettings& fs,
                        const std::function<QString(const QString&)>& translate) {
    // Translation happens before filling, so a translated format must keep the same number and
    // order of "%s" placeholders; each formatS call fills the next one.
    QString text = translate(exactReasonFormat(reason.kind, reason.weighed));
    switch (reason.kind) {
        case ExactReasonKind::LoadTooLarge:
            text = plat::formatS(text, loadName);
            text = plat::formatS(text, plat::floatToStr(reason.volume, fs));
            break;
        // Capacity comes first, then the load count: a capacity of 7 and 9 loads read "only 7 of
        // the 9 loads".
        case ExactReasonKind::TooManyLoads:
            text = plat::formatS(text, QString::number(reason.capacity));
            text = plat::formatS(text, QString::number(reason.loads));
            break;
        case ExactReasonKind::TooMuchVolume:
        // Both kinds fill the loads' total volume first, then the containers' limit.
        case ExactReasonKind::TooLittleRoom:
            text = plat::formatS(text, plat::floatToStr(reason.volume, fs));
            text = plat::formatS(text, plat::floatToStr(reason.limit, fs));
            break;
        case ExactReasonKind::LoadTooHeavy:
            text = plat::formatS(text, loadName);
            text = plat::formatS(text, plat::floatToStr(reason.weight, fs));
            break;
        case ExactReasonKind::TooMuchWeight:
            text = plat::formatS(text, plat::floatToStr(reason.weight, fs));
            text = plat::formatS(text, plat::floatToStr(reason.limit, fs));
            break;
        // There is nothing to fill here, so loadName and the numbers go unused.
        case ExactReasonKind::NoAssignment:
        case ExactReasonKind::None:
            break;
    }
    return text;
}

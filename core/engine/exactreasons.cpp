#include "core/engine/exactreasons.h"

QString exactReasonFormat(ExactReasonKind kind) {
    switch (kind) {
        case ExactReasonKind::LoadTooLarge:
            return QStringLiteral(
                "The load %s (volume %s) is larger than the volume limit of every container "
                "that can still take a load.");
        case ExactReasonKind::TooManyLoads:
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
        case ExactReasonKind::NoAssignment:
        case ExactReasonKind::None:
            break;
    }
    return QStringLiteral("No assignment of all loads to the containers exists within both limits.");
}

QString exactReasonText(const ExactReason& reason, const QString& loadName, const plat::FormatSettings& fs,
                        const std::function<QString(const QString&)>& translate) {
    QString text = translate(exactReasonFormat(reason.kind));
    switch (reason.kind) {
        case ExactReasonKind::LoadTooLarge:
            text = plat::formatS(text, loadName);
            text = plat::formatS(text, plat::floatToStr(reason.volume, fs));
            break;
        case ExactReasonKind::TooManyLoads:
            text = plat::formatS(text, QString::number(reason.capacity));
            text = plat::formatS(text, QString::number(reason.loads));
            break;
        case ExactReasonKind::TooMuchVolume:
        case ExactReasonKind::TooLittleRoom:
            text = plat::formatS(text, plat::floatToStr(reason.volume, fs));
            text = plat::formatS(text, plat::floatToStr(reason.limit, fs));
            break;
        case ExactReasonKind::NoAssignment:
        case ExactReasonKind::None:
            break;
    }
    return text;
}

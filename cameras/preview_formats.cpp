#include "cameras/preview_formats.h"

#include <QRegularExpression>
#include <QUrl>

#include "res/config_paths.h"

namespace kamvio {

namespace {

constexpr char kPreviewFormatGroup[] = "preview/format/";

// Under the camera's identity, escaped so that no identity a device reports makes another key
// ('/' opens a group), as "1280x720 MJPG 1/30".
QString PreviewFormatKey(const std::string& identity) {
    return kPreviewFormatGroup +
           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(identity)));
}

}  // namespace

PreviewFormatChoices::PreviewFormatChoices()
    : m_settings(kSettingsOrganization, kSettingsApplication) {}

VideoFormat PreviewFormatChoices::For(const std::string& identity) const {
    if (identity.empty()) return {};
    const QString kept = m_settings.value(PreviewFormatKey(identity)).toString();
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,5})x(\\d{1,5}) (YUYV|MJPG) (\\d{1,9})/(\\d{1,9})$"));
    const QRegularExpressionMatch match = form.match(kept);
    // A value that is not of this form (edited by hand, an older one) is no choice.
    if (!match.hasMatch()) return {};
    const auto number = [&](int n) { return match.captured(n).toUInt(); };
    return {match.captured(3) == "MJPG" ? kFourccMjpeg : kFourccYuyv, static_cast<int>(number(1)),
            static_cast<int>(number(2)), Interval(number(4), number(5))};
}

void PreviewFormatChoices::Keep(const std::string& identity, const VideoFormat& format) {
    if (identity.empty()) return;
    const QString text = QStringLiteral("%1x%2 %3 %4/%5")
                             .arg(format.width)
                             .arg(format.height)
                             .arg(format.fourcc == kFourccMjpeg ? "MJPG" : "YUYV")
                             .arg(format.interval.numerator)
                             .arg(format.interval.denominator);
    m_settings.setValue(PreviewFormatKey(identity), text);
}

}  // namespace kamvio

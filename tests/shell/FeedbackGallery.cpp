// quillory-feedback-gallery: draws the feedback window in each phase, light
// and dark, at 1x and 2x, into PNG files for a look by eye.
//   quillory-feedback-gallery [output-folder]
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTcpServer>

#include <cstdio>

#include "GalleryApp.h"
#include "design/AppearancePreference.h"
#include "design/BrandFont.h"
#include "design/Theme.h"
#include "shell/feedback/FeedbackMode.h"
#include "shell/feedback/FeedbackView.h"

using namespace corvane;

namespace {

// A floating window is seen over whatever is below it: a busy, mid-grey
// backdrop with lines of text makes the card's edges and contrast readable.
QImage backdrop(const QSize& size, qreal scale) {
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(QColor(120, 132, 150));
    QPainter p(&image);
    p.setPen(QColor(20, 24, 30));
    for (int y = 12; y < size.height(); y += 22) p.drawText(8, y, QStringLiteral("The quick brown fox jumps over the lazy dog. 0123456789"));
    return image;
}

bool render(FeedbackView& view, const QString& path, qreal scale) {
    view.show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QImage image = backdrop(view.size(), scale);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const bool ok = image.save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    test::GalleryApp gallery(argc, argv, QStringLiteral("feedback-gallery"));
    const QString out = gallery.folder();

    // A service that takes the request and never answers: Send stays busy.
    QTcpServer silent;
    silent.listen(QHostAddress::LocalHost);
    qputenv("QUILLORY_SERVICE_URL", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()).toUtf8());

    bool ok = true;
    for (auto preference : {AppearancePreference::Light, AppearancePreference::Dark}) {
        AppearancePreference::apply(preference);
        QCoreApplication::processEvents();
        const QString scheme = AppearancePreference(preference).rawValue();
        for (qreal scale : {1.0, 2.0}) {
            const QString suffix = QStringLiteral("%1-%2x.png").arg(scheme).arg(int(scale));
            FeedbackView idle(FeedbackMode::feedback, [] {});
            ok &= render(idle, out + QStringLiteral("/feedback-idle-") + suffix, scale);

            FeedbackView sending(FeedbackMode::feedback, [] {});
            sending.setMessage(QStringLiteral("Love the overlay."));
            sending.send();
            ok &= render(sending, out + QStringLiteral("/feedback-sending-") + suffix, scale);

            FeedbackView failure(FeedbackMode::support, [] {});
            failure.setMessage(QStringLiteral("The overlay opened on the wrong screen after I moved it."));
            failure.handleSendResult(500);
            ok &= render(failure, out + QStringLiteral("/support-failure-") + suffix, scale);

            FeedbackView success(FeedbackMode::feedback, [] {});
            success.handleSendResult(200);
            ok &= render(success, out + QStringLiteral("/feedback-success-") + suffix, scale);
        }
    }
    return ok ? 0 : 1;
}

#include "app/shell/LazyIcon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <memory>
#include <utility>

namespace {

// The icon, once made; shared by the copies of one lazy icon.
struct TLazyIconState
{
    explicit TLazyIconState(std::function<QIcon()> make) : Make(std::move(make)) {}

    const QIcon &Icon()
    {
        if (Make) {
            const std::function<QIcon()> make = std::exchange(Make, nullptr);
            Made = make();
        }
        return Made;
    }

    std::function<QIcon()> Make;
    QIcon Made;
};

// Passes each request to the made icon. The icon's own engine is reached
// through QIcon's public calls, which add nothing at a device pixel ratio of
// 1 (pixmap at ratio 1 asks the engine for exactly that size); a scaled
// request is handed on as the same size at the same ratio.
class TLazyIconEngine final : public QIconEngine
{
public:
    explicit TLazyIconEngine(std::shared_ptr<TLazyIconState> state) : m_state(std::move(state)) {}

    // As Qt's own engines paint: the picture for the rectangle at the
    // device's ratio, drawn into it (QIcon::paint would place it again).
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice *device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, Icon().pixmap(rect.size(), ratio, mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Above a ratio of 1 QIcon would scale the request again: the size
        // of the picture for the size is what theme and pixmap icons answer.
        if (qApp && qApp->devicePixelRatio() > 1.0)
            return Icon().pixmap(size, 1.0, mode, state).size();
        return Icon().actualSize(size, mode, state);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // QIcon asks for its size times the scale: the same request again.
        if (scale > 1.0)
            return Icon().pixmap(size / scale, scale, mode, state);
        return Icon().pixmap(size, 1.0, mode, state);
    }

    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        Detached().addPixmap(pixmap, mode, state);
    }

    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        Detached().addFile(fileName, size, mode, state);
    }

    QString key() const override { return QStringLiteral("TLazyIconEngine"); }

    QIconEngine *clone() const override { return new TLazyIconEngine(m_state); }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }

    QString iconName() override { return Icon().name(); }

    bool isNull() override { return Icon().isNull(); }

private:
    const QIcon &Icon() { return m_state->Icon(); }

    // An icon changed through one copy: from now on this engine holds its
    // own made icon, so the other copies keep theirs.
    QIcon &Detached()
    {
        if (m_state.use_count() > 1) {
            auto own = std::make_shared<TLazyIconState>(nullptr);
            own->Made = Icon();
            m_state = std::move(own);
        }
        m_state->Icon();
        return m_state->Made;
    }

    std::shared_ptr<TLazyIconState> m_state;
};

} // namespace

QIcon LazyIcon(std::function<QIcon()> make)
{
    return QIcon(new TLazyIconEngine(std::make_shared<TLazyIconState>(std::move(make))));
}

QIcon LazyStandardIcon(const QStyle *style, QStyle::StandardPixmap picture)
{
    return LazyIcon([style = QPointer<const QStyle>(style), picture] {
        return (style ? style.data() : QApplication::style())->standardIcon(picture);
    });
}

#include <embedding/view_controller.h>

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace embedding {

class ViewController::Impl {
public:
    QPointer<QWidget> view;
};

ViewController::ViewController(int width, int height, EngineProject project)
    : impl_(std::make_unique<Impl>()), engine_(std::make_unique<Engine>(std::move(project))) {
    if (!engine_->Run()) {
        error_text_ = engine_->ErrorText();
        engine_.reset();
        return;
    }
    auto* view = new QWidget();
    view->resize(width, height);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    impl_->view = view;
    engine_->SetRootWidgetReceiver([view = impl_->view](std::unique_ptr<QWidget> root) {
        if (!view) return;  // the view is gone: the root goes with this unique_ptr
        root->setParent(view);
        view->layout()->addWidget(root.get());
        root->show();
        // Focus given to the view goes on to the app (and to the app's own focus proxy, if it set one);
        // when the view holds the focus already, Qt moves it to the new root at once.
        view->setFocusProxy(root.get());
        root.release();
    });
}

ViewController::~ViewController() {
    // The app's widgets go before the engine that their channels and textures belong to.
    if (impl_->view) delete impl_->view.data();
    engine_.reset();
}

QWidget* ViewController::view() const {
    return impl_->view.data();
}

void ViewController::ForceRedraw() {
    if (impl_->view) impl_->view->update();
}

}  // namespace embedding

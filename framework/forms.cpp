// The platform-free half of the framework: exception routing, form ownership
// and button lookup. Everything that touches the window system is in a backend.
#include "framework/forms.h"

#include <algorithm>

namespace framework {

TApplication* Application = nullptr;

void TApplication::HandleException(TObject* sender, const std::exception& e) {
  if (OnException) {
    OnException(sender, e);
  } else {
    ShowException(e);
  }
}

void TApplication::Dispatch(TObject* sender, const TNotifyEvent& handler) {
  if (!handler) return;
  try {
    handler(sender);
  } catch (const std::exception& e) {
    HandleException(sender, e);
  } catch (...) {
    HandleException(sender, Exception("An unknown error occurred."));
  }
}

void TApplication::Adopt(std::unique_ptr<TForm> form) { forms_.push_back(std::move(form)); }

void TApplication::DestroyForms() {
  while (!forms_.empty()) forms_.pop_back();
}

TButton* TForm::FindButton(std::string_view name) {
  auto it = std::find_if(buttons_.begin(), buttons_.end(),
                         [&](const auto& button) { return button->Name() == name; });
  return it == buttons_.end() ? nullptr : it->get();
}

std::vector<std::size_t> TForm::ButtonsInTabOrder() const {
  std::vector<std::size_t> order(buttons_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return buttons_[a]->TabOrder() < buttons_[b]->TabOrder();
  });
  return order;
}

void TButton::Click() {
  if (form_.Owner() != nullptr) {
    form_.Owner()->Dispatch(this, OnClick);
  } else if (OnClick) {
    OnClick(this);
  }
}

}  // namespace framework

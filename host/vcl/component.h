#pragma once
// The owner tree. An owner holds its components and destroys them with
// itself, newest first; everything else holds plain references into the
// tree, which stay valid for the owner's lifetime.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  // The class name as the form description spells it ("TLabel", ...).
  virtual std::string ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner, std::string name = {});
  ~TComponent() override;
  std::string ClassName() const override { return "TComponent"; }

  const std::string& Name() const { return name_; }
  void Name(std::string value) { name_ = std::move(value); }
  TComponent* Owner() const { return owner_; }

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  TComponent& Components(int index) const { return *components_.at(static_cast<std::size_t>(index)); }
  // Direct children by name, case-insensitive; nullptr when absent.
  TComponent* FindComponent(std::string_view name) const;

  // Creates a component owned by this one; the reference stays valid until
  // this owner is destroyed or RemoveComponent releases it.
  template <class T, class... Args>
  T& Make(Args&&... args) {
    auto owned = std::make_unique<T>(this, std::forward<Args>(args)...);
    T& ref = *owned;
    Adopt(std::move(owned));
    return ref;
  }
  // Destroys an owned component now.
  void DestroyComponent(TComponent& component);

 protected:
  virtual void Adopt(std::unique_ptr<TComponent> component);
  // Destroys the owned components, newest first. Derived destructors call it
  // first so the owned components die while the owner is still whole.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::string name_;
  std::vector<std::unique_ptr<TComponent>> components_;
};

}  // namespace vcl

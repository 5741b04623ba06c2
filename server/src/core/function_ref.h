#pragma once
// A borrowed callable: what a function takes when it only calls its argument before returning, so
// that a lambda is passed without copying it or allocating. The callable must outlive the call.
#include <memory>
#include <type_traits>
#include <utility>

namespace varnel {

template <class Signature>
class FunctionRef;

template <class Answer, class... Args>
class FunctionRef<Answer(Args...)> {
 public:
  template <class Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, FunctionRef> &&
           std::is_invocable_r_v<Answer, Callable&, Args...>)
      FunctionRef(Callable&& callable)  // NOLINT(google-explicit-constructor)
      : callable_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_([](void* target, Args... args) -> Answer {
          return (*static_cast<std::remove_reference_t<Callable>*>(target))(
              std::forward<Args>(args)...);
        }) {}

  Answer operator()(Args... args) const { return call_(callable_, std::forward<Args>(args)...); }

 private:
  void* callable_;
  Answer (*call_)(void*, Args...);
};

}  // namespace varnel

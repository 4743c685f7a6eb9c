#pragma once
// Sole ownership of a system's hidden state: the platform headers declare their handles' types,
// and only each system's implementation defines them.

#include <memory>
#include <utility>

namespace tarnwick::platform {

/// Owns one object of a type that is complete only in the file that makes it. The deleter is a
/// function made there, so a header that holds an Owned, and its moves and destructor, need no
/// complete type; use it rather than std::unique_ptr<T> for a handle type that a header only
/// declares.
template <class T>
using Owned = std::unique_ptr<T, void (*)(T*)>;

/// Makes a T owned by an Owned<T>; called where T is complete.
template <class T, class... Args>
Owned<T> make_owned(Args&&... args) {
    return Owned<T>(std::make_unique<T>(std::forward<Args>(args)...).release(),
                    [](T* object) { std::default_delete<T>()(object); });
}

} // namespace tarnwick::platform

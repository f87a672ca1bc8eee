/*
 * Builds the repository's exception for an empty title, keeping its kind beside the fixed message.
 */
#include "quillet/repository_error.h"

namespace quillet {

QuilletRepositoryError::QuilletRepositoryError(Kind kind)
    : std::runtime_error("Judul tidak boleh kosong."), kind_(kind) {}

QuilletRepositoryError QuilletRepositoryError::emptyTitle() {
    return QuilletRepositoryError(Kind::emptyTitle);
}

} // namespace quillet

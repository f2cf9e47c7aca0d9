/*
 * Writes the emitted JSON into one string whose writer drains to `put` every kPieceBytes; the
 * remainder goes last.
 */
#include "cli/check/pieces.hpp"

namespace cli::check {

void write_json_pieces(const TextSink& put, const std::function<void(jsonio::Emitter&)>& emit) {
  std::string piece;
  jsonio::TextWriter writer(piece, jsonio::Style::Pretty);
  writer.drain_every(kPieceBytes, put);
  emit(writer);
  if (!piece.empty()) put(piece);
}

}  // namespace cli::check

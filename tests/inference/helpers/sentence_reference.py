"""The reference outputs of a sentence model for the C++ encoder's tests: reads a JSON list of texts on
standard input and prints {"ids": [[...]], "pieces": [[...]], "vectors": [[...]]} for the model folder given
as the only argument, with the pinned sentence-transformers of scripts/requirements.txt. Nothing is
downloaded: the folder holds the model."""
import json
import sys

from sentence_transformers import SentenceTransformer


def main() -> None:
    model = SentenceTransformer(sys.argv[1], device="cpu", local_files_only=True)
    texts = json.load(sys.stdin)
    tokenizer = model.tokenizer
    encoded = tokenizer(texts, truncation=True, max_length=model.max_seq_length)["input_ids"]
    pieces = [tokenizer.convert_ids_to_tokens(ids[1:-1]) for ids in
              tokenizer(texts, truncation=False)["input_ids"]]
    vectors = model.encode(texts, normalize_embeddings=True, batch_size=16)
    json.dump({"ids": encoded, "pieces": pieces, "vectors": [v.tolist() for v in vectors]}, sys.stdout)


if __name__ == "__main__":
    main()

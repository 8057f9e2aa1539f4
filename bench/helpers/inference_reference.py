"""The reference runtimes beside the C++ encoder of bench/InferenceBench: PyTorch (sentence-transformers'
own encode) and ONNX Runtime (the same model exported to ONNX), each on one thread. Reads JSON on standard
input, {"folder": model folder, "queries": [...], "documents": [...], "batch": 64, "repeats": 3, "onnx": path
to write the exported model to}, and prints the processor time of each (all its threads), in milliseconds: a query's
vector (one text at a time, the best of the repeats of the mean over the queries) and a document's share
of a batched pass over the documents."""
import json
import os
import sys
import time

import numpy as np
import torch


def per_text(run, texts, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.thread_time()
        run(texts)
        best = min(best, (time.thread_time() - start) / len(texts) * 1000.0)
    return best


def main() -> None:
    request = json.load(sys.stdin)
    torch.set_num_threads(1)
    from sentence_transformers import SentenceTransformer
    from transformers import AutoModel, AutoTokenizer

    folder, queries, documents = request["folder"], request["queries"], request["documents"]
    batch, repeats = request.get("batch", 64), request.get("repeats", 3)
    model = SentenceTransformer(folder, device="cpu", local_files_only=True)
    result = {}

    def torch_queries(texts):
        for text in texts:
            model.encode([text], normalize_embeddings=True)

    def torch_documents(texts):
        model.encode(texts, normalize_embeddings=True, batch_size=batch)

    with torch.inference_mode():
        torch_queries(queries[:4])
        result["torch_query_ms"] = per_text(torch_queries, queries, repeats)
        result["torch_document_ms"] = per_text(torch_documents, documents, repeats)

    import onnxruntime as ort
    tokenizer = AutoTokenizer.from_pretrained(folder, local_files_only=True)
    bert = AutoModel.from_pretrained(folder, local_files_only=True).eval()

    class LastStates(torch.nn.Module):
        def __init__(self, inner):
            super().__init__()
            self.inner = inner

        def forward(self, input_ids, attention_mask):
            return self.inner(input_ids=input_ids, attention_mask=attention_mask).last_hidden_state

    onnx_path = request["onnx"]
    if not os.path.exists(onnx_path):
        sample = tokenizer(["a sample", "another sample text"], padding=True, return_tensors="pt")
        torch.onnx.export(LastStates(bert), (sample["input_ids"], sample["attention_mask"]), onnx_path,
                          input_names=["input_ids", "attention_mask"], output_names=["states"],
                          dynamic_axes={"input_ids": {0: "batch", 1: "tokens"},
                                        "attention_mask": {0: "batch", 1: "tokens"},
                                        "states": {0: "batch", 1: "tokens"}},
                          opset_version=17, dynamo=False)
    options = ort.SessionOptions()
    options.intra_op_num_threads = 1
    options.inter_op_num_threads = 1
    options.graph_optimization_level = ort.GraphOptimizationLevel.ORT_ENABLE_ALL
    session = ort.InferenceSession(onnx_path, options, providers=["CPUExecutionProvider"])
    longest = model.max_seq_length

    def onnx_encode(texts):
        encoded = tokenizer(texts, padding=True, truncation=True, max_length=longest, return_tensors="np")
        ids = encoded["input_ids"].astype(np.int64)
        mask = encoded["attention_mask"].astype(np.int64)
        states = session.run(None, {"input_ids": ids, "attention_mask": mask})[0]
        weights = mask[..., None].astype(np.float32)
        pooled = (states * weights).sum(axis=1) / np.maximum(weights.sum(axis=1), 1e-9)
        return pooled / np.linalg.norm(pooled, axis=1, keepdims=True)

    def onnx_queries(texts):
        for text in texts:
            onnx_encode([text])

    def onnx_documents(texts):
        for start in range(0, len(texts), batch):
            onnx_encode(texts[start:start + batch])

    onnx_queries(queries[:4])
    result["onnx_query_ms"] = per_text(onnx_queries, queries, repeats)
    result["onnx_document_ms"] = per_text(onnx_documents, documents, repeats)
    # The agreement of the two, so that a broken export shows.
    mine = onnx_encode(queries[:8])
    theirs = model.encode(queries[:8], normalize_embeddings=True)
    result["onnx_cosine_min"] = float(np.min(np.sum(mine * theirs, axis=1)))
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()

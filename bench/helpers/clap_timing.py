"""PyTorch beside the C++ CLAP towers of bench/ClapInferenceBench, on one thread: reads JSON on standard input,
{"folder": model folder, "texts": [...], "features": [[1001 x 64 log-mel values, flat], ...], "repeats": 3},
and prints the processor time in milliseconds of an audio window's embedding (get_audio_features on the
features) and of a text's (get_text_features, one text at a time, padded to 77 as the program's are), the
best of the repeats of the mean, with the growth of the process's resident memory once both towers ran, and
the embeddings themselves ("audio_vectors", "text_vectors") for the benchmark's cosine."""
import json
import sys
import time

import numpy as np
import torch
from transformers import ClapModel, RobertaTokenizerFast


def best(run, items, repeats):
    result = float("inf")
    for _ in range(repeats):
        start = time.thread_time()
        for item in items:
            run(item)
        result = min(result, (time.thread_time() - start) / len(items) * 1000.0)
    return result


def embedding(output) -> list:
    # Newer transformers return the projected embedding as the output's pooler_output.
    output = output.pooler_output if hasattr(output, "pooler_output") else output
    return output.reshape(-1).tolist()


def resident_megabytes():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def main() -> None:
    request = json.load(sys.stdin)
    torch.set_num_threads(1)
    before = resident_megabytes()
    model = ClapModel.from_pretrained(request["folder"]).eval()
    tokenizer = RobertaTokenizerFast.from_pretrained(request["folder"])
    fused = bool(model.config.audio_config.enable_fusion)
    features = [torch.tensor(np.array(f, dtype=np.float32).reshape(1, 1, 1001, 64)) for f in request["features"]]
    if fused:
        features = [f.repeat(1, 4, 1, 1) for f in features]
    longer = torch.tensor([[False]])
    encoded = [tokenizer([t], padding="max_length", truncation=True, max_length=77, return_tensors="pt")
               for t in request["texts"]]
    repeats = request.get("repeats", 3)
    with torch.inference_mode():
        audio = lambda f: model.get_audio_features(input_features=f, is_longer=longer)
        text = lambda e: model.get_text_features(input_ids=e["input_ids"], attention_mask=e["attention_mask"])
        audio(features[0])
        text(encoded[0])
        result = {"torch_audio_window_ms": best(audio, features, repeats),
                  "torch_text_ms": best(text, encoded, repeats),
                  # The weights are mapped as they are first read: measured once both towers ran.
                  "torch_weights_mb": resident_megabytes() - before,
                  "audio_vectors": [embedding(audio(f)) for f in features],
                  "text_vectors": [embedding(text(e)) for e in encoded]}
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()

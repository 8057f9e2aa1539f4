"""The reference outputs of each layer kind of the C++ runtime (inference/), from PyTorch on the CPU: reads
JSON on standard input, {"dense": [...], "norm": [...], "gelu": [...], "attention": [...], "pool": [...],
"bert": {"folder": ..., "sequences": [[ids]]}}, and prints the same keys with each case's output as a flat
list (the encoder's: the last layer's states of each sequence run on its own, with transformers' BertModel
over the folder's own weights)."""
import json
import sys

import torch
import torch.nn.functional as F


def tensor(values, *shape):
    return torch.tensor(values, dtype=torch.float32).reshape(*shape)


def dense(case):
    x = tensor(case["in"], case["rows"], case["inputs"])
    w = tensor(case["weight"], case["outputs"], case["inputs"])
    y = F.linear(x, w, tensor(case["bias"], case["outputs"]))
    return (F.gelu(y) if case["gelu"] else y).flatten().tolist()


def norm(case):
    x = tensor(case["x"], case["rows"], case["width"])
    if case.get("residual"):
        x = x + tensor(case["residual"], case["rows"], case["width"])
    y = F.layer_norm(x, (case["width"],), tensor(case["gain"], case["width"]), tensor(case["bias"], case["width"]),
                     case["epsilon"])
    return y.flatten().tolist()


def attention(case):
    heads, width = case["heads"], case["headWidth"]
    qkv = tensor(case["qkv"], -1, 3 * heads * width)
    mask = case.get("mask")
    out, first = [], 0
    for n in case["lengths"]:
        part = qkv[first:first + n]
        q, k, v = (part[:, i * heads * width:(i + 1) * heads * width].reshape(n, heads, width).transpose(0, 1)
                   for i in range(3))
        keep = None
        if mask is not None:
            keep = torch.tensor(mask[first:first + n], dtype=torch.bool).reshape(1, 1, n).expand(heads, n, n)
        context = F.scaled_dot_product_attention(q, k, v, attn_mask=keep)
        if keep is not None and not any(mask[first:first + n]):
            context = torch.zeros_like(context)
        out.append(context.transpose(0, 1).reshape(n, heads * width))
        first += n
    return torch.cat(out).flatten().tolist()


def pool(case):
    x = tensor(case["x"], case["rows"], case["width"])
    keep = tensor(case["mask"], case["rows"], 1) if case.get("mask") is not None else torch.ones(case["rows"], 1)
    pooled = (x * keep).sum(0) / keep.sum().clamp(min=1e-9)
    return pooled.tolist()


def bert(case):
    from safetensors.torch import load_file
    from transformers import BertConfig, BertModel
    config = BertConfig.from_pretrained(case["folder"])
    model = BertModel(config, add_pooling_layer=False).eval()
    model.load_state_dict(load_file(case["folder"] + "/model.safetensors"), strict=True)
    states = []
    with torch.inference_mode():
        for ids in case["sequences"]:
            out = model(input_ids=torch.tensor([ids]), attention_mask=torch.ones(1, len(ids), dtype=torch.long))
            states.extend(out.last_hidden_state[0].flatten().tolist())
    return states


def main() -> None:
    request = json.load(sys.stdin)
    kinds = {"dense": dense, "norm": norm, "gelu": None, "attention": attention, "pool": pool}
    result = {}
    for kind, run in kinds.items():
        if kind == "gelu":
            result["gelu"] = F.gelu(torch.tensor(request.get("gelu", []), dtype=torch.float32)).tolist()
        else:
            result[kind] = [run(case) for case in request.get(kind, [])]
    if "bert" in request:
        result["bert"] = bert(request["bert"])
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()

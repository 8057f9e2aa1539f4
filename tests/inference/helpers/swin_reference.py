"""The reference outputs of the Swin layer kinds of the C++ runtime's HTSAT encoder (inference/), from
PyTorch and transformers' own CLAP audio modules: reads JSON on standard input, {"window": [...],
"stretch": [...]}, and prints the same keys with each case's output as a flat list.

  window:  {"side", "heads", "width", "grid", "shift", "qkv", "table"}: the windows' attention of
           transformers' ClapAudioSelfAttention over queries, keys and values given, window after window,
           with its relative position bias and, shifted, ClapAudioLayer's own mask.
  stretch: {"rows", "width", "outRows", "values"}: torch's bicubic interpolation with aligned corners along
           the rows."""
import json
import sys

import torch
import torch.nn.functional as F
from transformers import ClapAudioConfig
from transformers.models.clap.modeling_clap import ClapAudioLayer, ClapAudioSelfAttention


def window(case):
    side, heads, width, grid, shift = case["side"], case["heads"], case["width"], case["grid"], case["shift"]
    config = ClapAudioConfig(window_size=side, qkv_bias=True, attention_probs_dropout_prob=0.0)
    attention = ClapAudioSelfAttention(config, width, heads, side).eval()
    with torch.no_grad():
        attention.relative_position_bias_table.copy_(torch.tensor(case["table"]).reshape(-1, heads))
    qkv = torch.tensor(case["qkv"]).reshape(-1, side * side, 3 * width)
    mask = None
    if shift > 0:
        block = ClapAudioLayer(config, width, (grid, grid), heads, shift_size=shift)
        mask = block.get_attn_mask(grid, grid, torch.float32, "cpu")
    # The module takes one input for all three; its parts run here with the given ones instead.
    batch, tokens, _ = qkv.shape
    d = width // heads
    q = qkv[..., :width].reshape(batch, tokens, heads, d).transpose(1, 2)
    k = qkv[..., width:2 * width].reshape(batch, tokens, heads, d).transpose(1, 2)
    v = qkv[..., 2 * width:].reshape(batch, tokens, heads, d).transpose(1, 2)
    scores = q @ k.transpose(-1, -2) / (d ** 0.5)
    bias = attention.relative_position_bias_table[attention.relative_position_index.view(-1)]
    scores = scores + bias.view(tokens, tokens, -1).permute(2, 0, 1).unsqueeze(0)
    if mask is not None:
        scores = scores.view(batch // mask.shape[0], mask.shape[0], heads, tokens, tokens) + mask.unsqueeze(1).unsqueeze(0)
        scores = scores.view(-1, heads, tokens, tokens)
    context = torch.softmax(scores, dim=-1) @ v
    return context.transpose(1, 2).reshape(batch * tokens, width).flatten().tolist()


def stretch(case):
    x = torch.tensor(case["values"], dtype=torch.float32).reshape(1, 1, case["rows"], case["width"])
    y = F.interpolate(x, (case["outRows"], case["width"]), mode="bicubic", align_corners=True)
    return y.flatten().tolist()


def main() -> None:
    request = json.load(sys.stdin)
    json.dump({"window": [window(case) for case in request["window"]],
               "stretch": [stretch(case) for case in request["stretch"]]}, sys.stdout)


if __name__ == "__main__":
    main()

"""The reference outputs of a CLAP pair for the C++ runtime's tests and benchmarks, with the pinned
transformers of scripts/requirements.txt.

  clap_reference.py make <folder> [--full] [--seed N]
      Writes into <folder> a ClapModel of laion/clap-htsat-unfused's configuration with seeded random
      weights (every parameter and buffer, so that no zero table hides a fault), saved with
      save_pretrained, its feature extractor's preprocessor_config.json, and the tokenizer files of
      FacebookAI/roberta-base from the hub's cache (vocab.json, merges.txt). Without --full the depth and
      width are smaller (the same architecture); --full is the trained model's size.
  clap_reference.py reference <folder> <sounds folder>
      Reads a JSON list of texts on standard input, writes the test sounds into <sounds folder> (raw
      little-endian float32 mono at 48 kHz, and one 32-bit float stereo WAV), and prints
      {"ids", "masks", "text": [vectors], "sounds": [{"name", "file", "offset", "features", "audio"}]}
      for the model in <folder>. Nothing is downloaded for this command."""
import json
import math
import struct
import sys
from pathlib import Path

import numpy as np
import torch

torch.set_num_threads(4)
from transformers import ClapConfig, ClapFeatureExtractor, ClapModel, RobertaTokenizerFast

RATE = 48_000
WINDOW = 480_000


def configuration(full: bool) -> ClapConfig:
    # laion/clap-htsat-unfused: the library's defaults for both towers (HTSAT-tiny over a 256 x 256 image
    # of the mel spectrogram, RoBERTa-base), no fusion, a 512-value shared space.
    audio = dict(enable_fusion=False, fusion_type=None, spec_size=256, window_size=8, num_mel_bins=64,
                 patch_size=4, patch_stride=[4, 4], patch_embeds_hidden_size=96, depths=[2, 2, 6, 2],
                 num_attention_heads=[4, 8, 16, 32], hidden_size=768, mlp_ratio=4.0, layer_norm_eps=1e-5,
                 hidden_act="gelu", qkv_bias=True, num_classes=527)
    text = dict(vocab_size=50265, hidden_size=768, num_hidden_layers=12, num_attention_heads=12,
                intermediate_size=3072, max_position_embeddings=514, type_vocab_size=1, layer_norm_eps=1e-12,
                hidden_act="gelu", pad_token_id=1, bos_token_id=0, eos_token_id=2)
    if not full:
        audio.update(patch_embeds_hidden_size=16, depths=[2, 2, 2, 2], num_attention_heads=[2, 2, 4, 4],
                     hidden_size=128)
        text.update(hidden_size=64, num_hidden_layers=2, num_attention_heads=4, intermediate_size=128)
    return ClapConfig(text_config=text, audio_config=audio, projection_dim=512, projection_hidden_act="relu",
                      logit_scale_init_value=1 / 0.07)


def randomize(model: torch.nn.Module, seed: int) -> None:
    generator = torch.Generator().manual_seed(seed)
    with torch.no_grad():
        for name, parameter in model.named_parameters():
            values = torch.randn(parameter.shape, generator=generator)
            if name.endswith("LayerNorm.weight") or ".norm" in name or "layernorm" in name or \
                    name.endswith("batch_norm.weight"):
                values = 1 + 0.2 * values if name.endswith("weight") else 0.1 * values
            elif parameter.dim() >= 2 and "embeddings" not in name and "relative_position" not in name:
                values = values / math.sqrt(parameter[0].numel())
            else:
                values = 0.1 * values if "relative_position" not in name else 0.5 * values
            parameter.copy_(values)
        for module in model.modules():
            if isinstance(module, torch.nn.BatchNorm2d):
                module.running_mean.copy_(-40 + 10 * torch.randn(module.running_mean.shape, generator=generator))
                module.running_var.copy_(100 + 50 * torch.rand(module.running_var.shape, generator=generator))


def make(folder: Path, full: bool, seed: int) -> None:
    from huggingface_hub import hf_hub_download
    torch.manual_seed(seed)
    model = ClapModel(configuration(full)).eval()
    randomize(model, seed)
    model.save_pretrained(folder, safe_serialization=True)
    ClapFeatureExtractor(truncation="rand_trunc", padding="repeatpad").save_pretrained(folder)
    for name in ("vocab.json", "merges.txt"):
        source = Path(hf_hub_download("FacebookAI/roberta-base", name))
        (folder / name).write_bytes(source.read_bytes())


def sounds(rng: np.random.Generator):
    """The test sounds: name, samples (mono float32, or stereo as [2, n])."""
    def tone(seconds: float, frequency: float) -> np.ndarray:
        t = np.arange(int(seconds * RATE)) / RATE
        noise = rng.standard_normal(t.size) * 0.02
        return (0.4 * np.sin(2 * np.pi * frequency * t) * np.exp(-t) + noise).astype(np.float32)

    stereo = np.stack([tone(3, 440), tone(3, 97)])
    stereo[0, 1000:1200] = 1.0  # past full scale together, clamped when mixed
    stereo[1, 1000:1200] = 0.6
    return [
        ("one second", tone(1, 880)),
        ("a fifth of a second", tone(0.2, 3000)),
        ("200,000 samples", tone(200_000 / RATE, 220)),
        ("exactly ten seconds", tone(10, 150)),
        ("fifteen seconds", tone(15, 1200)),
        ("silence", np.zeros(2 * RATE, dtype=np.float32)),
        ("stereo", stereo),
    ]


def write_wav(file: Path, channels: np.ndarray) -> None:
    frames = channels.T.astype("<f4").tobytes()
    count = channels.shape[0]
    header = b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 3, count, RATE, RATE * 4 * count, 4 * count, 32)
    file.write_bytes(header + b"data" + struct.pack("<I", len(frames)) + frames)


def reference(folder: Path, sound_folder: Path) -> None:
    texts = json.load(sys.stdin)
    model = ClapModel.from_pretrained(folder).eval()
    extractor = ClapFeatureExtractor.from_pretrained(folder)
    # The folder's own vocab.json and merges.txt, read by the library's RoBERTa tokenizer.
    tokenizer = RobertaTokenizerFast.from_pretrained(folder)
    encoded = tokenizer(texts, padding="max_length", truncation=True, max_length=77, return_tensors="pt")
    with torch.no_grad():
        text = model.get_text_features(input_ids=encoded["input_ids"], attention_mask=encoded["attention_mask"])
    text = text.pooler_output if hasattr(text, "pooler_output") else text
    result = {"ids": encoded["input_ids"].tolist(), "masks": encoded["attention_mask"].tolist(),
              "text": text.tolist(), "truncation": extractor.truncation, "sounds": []}
    sound_folder.mkdir(parents=True, exist_ok=True)
    fusion = extractor.truncation == "fusion"
    for index, (name, samples) in enumerate(sounds(np.random.default_rng(7))):
        if samples.ndim == 2:
            file = sound_folder / f"sound-{index}.wav"
            write_wav(file, samples)
            mono = np.clip((samples[0] + samples[1]) / np.float32(2), -1, 1).astype(np.float32)
        else:
            file = sound_folder / f"sound-{index}.f32"
            file.write_bytes(samples.astype("<f4").tobytes())
            mono = samples
        # A window is at most ten seconds: a longer sound is cut where the extractor's random crop starts,
        # found by drawing the same number again.
        offset = 0
        if mono.size > WINDOW and not fusion:
            np.random.seed(index)
            offset = int(np.random.randint(0, mono.size - WINDOW + 1))
            np.random.seed(index)
        window = mono[:WINDOW] if fusion else mono
        features = extractor(window.astype(np.float64), sampling_rate=RATE, return_tensors="pt")
        mel = features["input_features"][:, :1]
        with torch.no_grad():
            if fusion:
                # Windows are never longer than ten seconds, so the fusion branch stays off.
                audio = model.get_audio_features(input_features=mel.repeat(1, 4, 1, 1),
                                                 is_longer=torch.tensor([[False]]))
            else:
                audio = model.get_audio_features(input_features=features["input_features"])
        audio = audio.pooler_output if hasattr(audio, "pooler_output") else audio
        result["sounds"].append({"name": name, "file": str(file), "offset": offset,
                                 "features": mel[0, 0].flatten().tolist(), "audio": audio[0].tolist()})
    json.dump(result, sys.stdout)


def main() -> None:
    command, folder = sys.argv[1], Path(sys.argv[2])
    if command == "make":
        seed = int(sys.argv[sys.argv.index("--seed") + 1]) if "--seed" in sys.argv else 1
        make(folder, "--full" in sys.argv, seed)
    elif command == "reference":
        reference(folder, Path(sys.argv[3]))
    else:
        raise SystemExit(f"unknown command {command}")


if __name__ == "__main__":
    main()

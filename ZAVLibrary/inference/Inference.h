#pragma once

// The trained models' runtime: everything a BERT-family (or similar) model needs to run on the CPU in this
// process, standing on nothing of the program's. One job a file:
//   ModelError.h          the error a model's files raise: one sentence naming the file at fault
//   Tensor.h              FloatBuffer (aligned single-precision block) and Tensor (shape + values, row-major)
//   Safetensors.h         SafetensorsFile: the header checked whole, tensors read (F32, F16, BF16) by name and shape
//   ModelFiles.h          config.json and the other small files of a model folder, as JSON or text
//   VectorMath.h          dot, scaled add, exp, GELU and the like, with an AVX2 path chosen at run time
//   DenseLayer.h          DenseLayer: y = x·Wᵀ + b over many rows, weights packed once at load for our own kernel
//   LayerNorm.h           LayerNorm, also fused with the residual add before it
//   Attention.h           attend: scaled dot-product self-attention of stacked sequences, with a key mask
//   Pooling.h             meanPool and normalizeToUnitLength
//   WordPieceTokenizer.h  the WordPiece tokenizer of BERT-family text models
//   BertEncoder.h         BertConfig and BertEncoder: the embeddings and layers of a BERT or RoBERTa encoder
//   SentenceEncoder.h     SentenceEncoder: a sentence-transformers folder (tokenizer, encoder, pooling), one text or many

#include "inference/Attention.h"
#include "inference/BertEncoder.h"
#include "inference/DenseLayer.h"
#include "inference/LayerNorm.h"
#include "inference/ModelError.h"
#include "inference/ModelFiles.h"
#include "inference/Pooling.h"
#include "inference/Safetensors.h"
#include "inference/SentenceEncoder.h"
#include "inference/Tensor.h"
#include "inference/VectorMath.h"
#include "inference/WordPieceTokenizer.h"

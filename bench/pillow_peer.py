"""Pillow's side of tavbmp_bench: loads BMP files into a host's layout the way
a Python host does (Image.open, convert, a NumPy array of the layout's
bytes) and times the loads itself, one request a line on standard input,
one answer a line on standard output.

First line out: "ready Pillow <version>", or "absent <why>" (then it ends).
Requests, fields apart by tabs:
    time  <file|memory>  <RGB|BGRA|RGBA>  <calls>  <path>
        answer: the milliseconds the calls took, or "error <why>"
    dump  <file|memory>  <RGB|BGRA|RGBA>  1  <path>  <output path>
        writes one load's pixels (tight rows, top row first); answer "done"
A load from memory opens io.BytesIO over the file's bytes, read once,
untimed. --cpu-time times this thread's processor time instead of the clock.
"""
import io
import sys
import time


def load(source, layout, numpy, image_module):
    image = image_module.open(source)
    if layout == 'BGRA':
        # Pillow has no BGRA mode; its raw encoder writes RGBA images as BGRA.
        pixels = image.convert('RGBA').tobytes('raw', 'BGRA')
        return numpy.frombuffer(pixels, numpy.uint8).reshape(image.height, image.width, 4)
    return numpy.asarray(image.convert(layout))


def main():
    clock = time.thread_time if '--cpu-time' in sys.argv[1:] else time.perf_counter
    try:
        import numpy
        import PIL
        from PIL import Image
    except Exception as error:  # any failure to import means no Pillow column
        print('absent', type(error).__name__ + ':', str(error).replace('\n', ' '), flush=True)
        return
    Image.MAX_IMAGE_PIXELS = None
    print('ready Pillow', PIL.__version__, flush=True)
    held_path, held_bytes = None, None
    for line in sys.stdin:
        command, origin, layout, calls, path, *rest = line.rstrip('\n').split('\t')
        try:
            if origin == 'memory' and path != held_path:
                with open(path, 'rb') as file:
                    held_path, held_bytes = path, file.read()

            def source():
                return io.BytesIO(held_bytes) if origin == 'memory' else path

            if command == 'time':
                start = clock()
                for _ in range(int(calls)):
                    load(source(), layout, numpy, Image)
                print('%.6f' % ((clock() - start) * 1e3), flush=True)
            else:
                with open(rest[0], 'wb') as output:
                    output.write(load(source(), layout, numpy, Image).tobytes())
                print('done', flush=True)
        except Exception as error:  # the benchmark reports it; the next request may work
            print('error', type(error).__name__ + ':', str(error).replace('\n', ' '), flush=True)


main()

// A bare assay reader as a user's own program would be written: fscanf
// ("%lf") value after value into plate order, then the sum of the values
// printed. bench/load.sh runs it beside orvelle-batch as whole processes.
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fscanf_reader ASSAY\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "r");
    int plates = 0, rows = 0, columns = 0;
    if (file == nullptr || std::fscanf(file, "%d %d %d", &plates, &rows, &columns) != 3)
        return 1;
    const size_t wells = size_t(rows) * size_t(columns);
    std::vector<double> values(size_t(plates) * wells);
    for (size_t w = 0; w < wells; ++w)
        for (size_t p = 0; p < size_t(plates); ++p)
            if (std::fscanf(file, "%lf", &values[p * wells + w]) != 1)
                return 1;
    std::fclose(file);
    double sum = 0.0;
    for (double v : values)
        sum += v;
    std::printf("%.17g\n", sum);
    return 0;
}

module example.com/shop

go 1.22

require (
	example.com/dep v1.2.3 // indirect
	"example.com/quoted" v0.1.0
)

replace example.com/dep => ../dep

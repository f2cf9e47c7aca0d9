module (
	"shop\x2fapp"
)
// a comment
exclude example.com/old v1.0.0
